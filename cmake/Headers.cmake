# Which headers a library shows. Each library's folder is reachable from other
# targets through a tree of links in the build folder that holds only the
# headers directly in that folder, so a `detail/` folder stays private to its
# library; the library itself, and its own tests, see the whole folder.

# kalimo_library_headers(target root folder): the headers of `root/folder`
# (root: src or tools), included as "folder/Name.h".
function(kalimo_library_headers target root folder)
  set(public_tree ${PROJECT_BINARY_DIR}/headers/public/${target})
  set(private_tree ${PROJECT_BINARY_DIR}/headers/private/${target})
  file(REMOVE_RECURSE ${public_tree} ${private_tree})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/${folder}/*.h)
  file(MAKE_DIRECTORY ${public_tree}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${public_tree}/${folder}/${name} SYMBOLIC)
  endforeach()
  get_filename_component(parent ${private_tree}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${root}/${folder} ${private_tree}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${public_tree} PRIVATE ${private_tree})
  set_property(TARGET ${target} PROPERTY KALIMO_PRIVATE_HEADERS ${private_tree})
endfunction()

# kalimo_test_internals(test library): the tests of `library` also see its
# private headers.
function(kalimo_test_internals test library)
  get_property(private_tree TARGET ${library} PROPERTY KALIMO_PRIVATE_HEADERS)
  target_include_directories(${test} PRIVATE ${private_tree})
endfunction()
