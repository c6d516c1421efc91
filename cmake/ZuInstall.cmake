# The camera's layout under the install prefix:
#   <prefix>/lib/libsdk.so                     the kit stand-in (the vendor's library takes its place)
#   <prefix>/<Program>/<Program>               each analytics program; its folder is CS_APP_HOME
#   <prefix>/<Program>/html/default_settings_xml.txt
#   <prefix>/<Program>/html/applyConfig, takePicture, listFrameSizes
# The web programs sit in every program's html folder because web servers run
# a CGI program with its own folder as working folder, and applyConfig takes
# the program's name from the folder above it. Installed binaries find the kit
# through a RUNPATH relative to themselves, never through the build tree.
set(zu_install_programs MotionWarden Contraflow AssetRemoved Tripbeam AreaBreach)
set(zu_install_cgi applyConfig takePicture listFrameSizes)

install(TARGETS sdk LIBRARY DESTINATION lib)

foreach(program ${zu_install_programs})
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  install(TARGETS ${program} RUNTIME DESTINATION ${program})
  install(FILES ${PROJECT_SOURCE_DIR}/apps/${program}/default_settings_xml.txt DESTINATION ${program}/html)
  install(TARGETS ${zu_install_cgi} RUNTIME DESTINATION ${program}/html)
endforeach()
set_target_properties(${zu_install_cgi} PROPERTIES INSTALL_RPATH "$ORIGIN/../../lib")
