# Include paths that keep the layering. Every library puts on its include path a root of its
# own, build/include/<target>/, holding links to its headers under their project paths
# (build/include/platform/platform/machine.h), PUBLIC so that the libraries linking it see them
# too. A file that includes a header of a library its target does not link finds no such file
# and fails to compile. The project root itself is on no include path.

# Links each of headers (absolute paths inside the project) into target's include root.
function(veldrin_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(header ${ARGN})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The headers directly in folder (relative to the project), without its subfolders and without
# the program's static records (*_data.h), which belong to the data segment's own target,
# program_records (startup/).
function(veldrin_folder_headers out folder)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER headers EXCLUDE REGEX "_data\\.h$")
  set(${out} ${headers} PARENT_SCOPE)
endfunction()
