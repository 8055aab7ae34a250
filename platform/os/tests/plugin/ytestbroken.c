/* A library that needs a symbol nobody defines: loading it with every
   symbol bound at once must fail. */
extern int ytest_nowhere_defined(void);

int ytest_broken(void) { return ytest_nowhere_defined(); }
