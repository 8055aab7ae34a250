/* A string object passed by value across the libraries' boundary: one
 * pointer to a reference-counted, zero-terminated text. Whoever receives
 * one by value owns that reference and releases it; a caller that keeps
 * using its own string passes a copy (YqdString_Copy). A null text pointer
 * is the empty string. Header only, C11 and C++. */
#ifndef YQD_STRING_H
#define YQD_STRING_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct YqdStringData {
  int32_t references;
  int32_t length;
  char text[1]; /* length + 1 bytes */
} YqdStringData;

typedef struct YqdString {
  YqdStringData* data;
} YqdString;

/* A new string holding the first `length` bytes of `text` (null text: empty). */
static inline YqdString YqdString_MakeN(const char* text, size_t length) {
  YqdString s;
  s.data = NULL;
  if (text == NULL || length == 0 || length > 0x7FFFFFF0u) return s;
  s.data = (YqdStringData*)malloc(sizeof(YqdStringData) + length);
  if (s.data == NULL) return s;
  s.data->references = 1;
  s.data->length = (int32_t)length;
  memcpy(s.data->text, text, length);
  s.data->text[length] = 0;
  return s;
}

static inline YqdString YqdString_Make(const char* text) {
  return YqdString_MakeN(text, text == NULL ? 0 : strlen(text));
}

/* A second reference to the same text. */
static inline YqdString YqdString_Copy(YqdString s) {
  if (s.data != NULL) __atomic_add_fetch(&s.data->references, 1, __ATOMIC_RELAXED);
  return s;
}

/* Gives up one reference; the last one frees the text. */
static inline void YqdString_Release(YqdString s) {
  if (s.data != NULL && __atomic_sub_fetch(&s.data->references, 1, __ATOMIC_ACQ_REL) == 0)
    free(s.data);
}

static inline const char* YqdString_Text(YqdString s) {
  return s.data == NULL ? "" : s.data->text;
}

static inline int32_t YqdString_Length(YqdString s) {
  return s.data == NULL ? 0 : s.data->length;
}

#ifdef __cplusplus
}
#endif

#endif
