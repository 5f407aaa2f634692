# The build lays out bundles like their platform originals, so bundle lookups are file lookups:
#   <name>/Contents/Info.plist, <name>/Contents/Resources/...
set(VEXILO_PLUGIN_BUNDLE "${CMAKE_BINARY_DIR}/Vexilo_XPC_Service.xpc")
set(VEXILO_APP_BUNDLE "${CMAKE_BINARY_DIR}/Vexilo.app")

# vx_bundle_resources(target bundle_dir source_dir): copy source_dir's tree into
# bundle_dir/Contents (Info.plist at the top, the rest under Resources/) on every build.
function(vx_bundle_resources target bundle_dir source_dir)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "${bundle_dir}/Contents/Resources"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source_dir}/Info.plist" "${bundle_dir}/Contents/Info.plist"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${source_dir}/Resources" "${bundle_dir}/Contents/Resources"
    COMMENT "Laying out ${bundle_dir}")
endfunction()
