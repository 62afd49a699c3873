# zv_delay_loaded_import(NAME IMPORTED): makes NAME, a target that links the
# DLL of the imported target IMPORTED as a delay-loaded import (MinGW's
# dlltool --output-delaylib): the DLL is loaded at the first call of one of
# its functions. For DLLs that export functions only (no data).
function(zv_delay_loaded_import name imported)
  get_target_property(dll ${imported} IMPORTED_LOCATION_RELEASE)
  if(NOT dll)
    get_target_property(dll ${imported} IMPORTED_LOCATION)
  endif()
  get_filename_component(dll_name "${dll}" NAME)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${dll}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read the exports of ${dll}")
  endif()
  # The export table's lines: "\t[   n] name".
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([\t ]+\\[[ 0-9]+\\] [^\n]+\n)+)" table "${dump}")
  string(REGEX REPLACE "[\t ]+\\[[ 0-9]+\\] ([^\n]+)\n" "\\1\n" exports "${CMAKE_MATCH_1}")
  set(def "${CMAKE_BINARY_DIR}/delayload/${dll_name}.def")
  file(WRITE "${def}" "LIBRARY ${dll_name}\nEXPORTS\n${exports}")
  set(lib "${CMAKE_BINARY_DIR}/delayload/lib${name}.a")
  find_program(ZV_DLLTOOL NAMES ${ZV_MINGW}-dlltool x86_64-w64-mingw32-dlltool REQUIRED)
  execute_process(COMMAND ${ZV_DLLTOOL} --input-def "${def}" --dllname ${dll_name} --output-delaylib "${lib}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dlltool could not make the delay-loaded import of ${dll_name}")
  endif()
  add_library(${name} INTERFACE)
  get_target_property(includes ${imported} INTERFACE_INCLUDE_DIRECTORIES)
  target_include_directories(${name} INTERFACE ${includes})
  target_link_libraries(${name} INTERFACE "${lib}")
endfunction()
