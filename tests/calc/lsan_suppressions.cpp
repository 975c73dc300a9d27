// SPDX-License-Identifier: GPL-3.0-or-later
// Sanitizer builds only. The engine library allocates its global tables once
// and never frees them; the leak checker would fail every run, the listing of
// the tests at build time included, on memory that is not ours.

extern "C" const char* __lsan_default_suppressions() { return "leak:libgiac.so\n"; }
