#pragma once

// Marks a function that must never allocate, lock or block: the audio path.
// Clang's real-time sanitizer checks it at run time and -Wfunction-effects at compile time;
// other compilers see nothing. It goes after the parameter list (and after const):
//   double process(double x) QV_NONBLOCKING;
#if defined(__clang__) && defined(__has_cpp_attribute)
#  if __has_cpp_attribute(clang::nonblocking)
#    define QV_NONBLOCKING [[clang::nonblocking]]
#  endif
#endif
#ifndef QV_NONBLOCKING
#  define QV_NONBLOCKING
#endif
