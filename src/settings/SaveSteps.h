#pragma once

namespace zv::settings {

// The steps of writing the settings file, in the order they happen. A crash
// or kill may stop a write after any of them; every state they leave must
// still read as a whole settings file at the next start.
enum class SaveStep {
    // Replacing the file: the new content is complete in a temporary file
    // beside it, not yet renamed over it.
    TemporaryWritten,
    // Rewriting the file in place:
    SpareCopyWritten,  // the new content is complete in the spare copy
    Extended,          // the file has grown to the new size with blanks
    ContentWritten,    // the new content, padded with blanks to the file's size, is written over the old
    Truncated,         // the file is cut to the new content's size
};

// Called after each step; tests stop the process there to see what a crash
// at that moment leaves. No hook in the program.
using SaveStepHook = void (*)(SaveStep);
void SetSaveStepHook(SaveStepHook hook);

}  // namespace zv::settings
