# Links `target` to the system library `imported` (a pkg-config target) or,
# for a program whose property ZELBRIN_STATIC_SYSTEM_LIBRARIES is on, to
# its archive `archive` where the system has one: such a program starts
# without loading the library (and what the library loads in turn), and a
# copy of it works where the library is not installed.
function(zelbrin_link_system_library target imported archive)
  string(MAKE_C_IDENTIFIER "ZELBRIN_ARCHIVE_${archive}" found)
  find_library(${found} NAMES ${archive})
  if(${found})
    set(static "$<BOOL:$<TARGET_PROPERTY:ZELBRIN_STATIC_SYSTEM_LIBRARIES>>")
    target_link_libraries(${target} PUBLIC "$<IF:${static},${${found}},${imported}>")
  else()
    target_link_libraries(${target} PUBLIC ${imported})
  endif()
endfunction()
