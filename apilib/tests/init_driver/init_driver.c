/* A host program for F_Initialization: loads the library named by the
 * first argument, initialises it and prints the result, the code
 * buffer's checksum, the settings of the other arguments' indexes and the
 * report. The library reads the config.ini beside this program. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef int32_t (*NoArgs)(void);
typedef int32_t (*OneArg)(int32_t);
typedef int32_t (*Report)(char*);

int main(int argc, char** argv) {
  void* lib;
  char text[2000];
  int i;
  if (argc < 2) return 2;
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  NoArgs init = (NoArgs)dlsym(lib, "F_Initialization");
  OneArg get = (OneArg)dlsym(lib, "F_GetConfig");
  Report report = (Report)dlsym(lib, "F_ReportMessage");
  OneArg checksum = (OneArg)dlsym(lib, "F_Get_CodeCS");
  printf("result %d\n", (int)init());
  printf("code checksum %ld\n", (long)(uint32_t)checksum(1));
  for (i = 2; i < argc; ++i) printf("%s %d\n", argv[i], (int)get(atoi(argv[i])));
  report(text);
  printf("report\n%s", text);
  dlclose(lib);
  return 0;
}
