#pragma once

namespace zv::files {

// The address of `procedure` in the DLL `module` that lies beside the
// running program, which is loaded for it by its full path (never from the
// search path, where a planted DLL of the same name could be found first);
// null when the DLL or the procedure is not there. Windows only: elsewhere
// always null.
void* ProcedureBesideProgram(const char* module, const char* procedure);

}  // namespace zv::files
