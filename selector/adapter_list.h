// The adapter list of F_OpenInstancesAndYQDs: which adapter each instance
// 1..kInstances wants, from a list file ("YQD-nn value" lines) or an inline
// list ("*#" and values for instances 1, 2, ...). A value is a serial
// number, '*' for any adapter, or (in the file) FALSE for none.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int32_t kAdapterNotListed = -1;
inline constexpr int32_t kAnyAdapter = -4;

// Each reads into wanted[1..kInstances] (an instance that is not listed
// keeps its value) and gives the highest instance listed, 0 for none. The
// caller resets the line reader first.
int Adapter_List_Inline(const char* values, int32_t* wanted);
int Adapter_List_File(std::FILE* file, int32_t* wanted);
