# CPack pre-build script of the Windows package: one folder holding
# lanflash.exe, vexa_client.dll, README.md and lanflash.html, the way a
# technician unpacks and runs it. The manual page source stays out; the
# HTML rendering of it is the manual there.
set(top "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB moved "${top}/bin/*" "${top}/share/doc/lanflash/*")
foreach(path IN LISTS moved)
  get_filename_component(name "${path}" NAME)
  file(RENAME "${path}" "${top}/${name}")
endforeach()
file(REMOVE_RECURSE "${top}/bin" "${top}/share")
