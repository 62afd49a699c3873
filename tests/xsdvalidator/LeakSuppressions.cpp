// libxml2 2.9.14 loses 72 bytes inside xmlTextReaderRead when a document that
// is being validated against a schema turns out not to be well-formed
// (xmllint --stream --schema does the same under valgrind). LeakSanitizer
// would fail the run for it; only that path is excused. libxml2 is built
// without frame pointers, so allocation stacks are unwound the slow way for
// the function name to be seen.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:xmlTextReaderRead\n"; }
