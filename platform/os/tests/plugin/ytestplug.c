/* A tiny library for the loader tests: a counter shows whether two loads
   share state. */
static int counter;

int ytest_bump(void) { return ++counter; }

int ytest_answer(void) { return 42; }
