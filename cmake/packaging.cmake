# Installing and the Debian packages.
#   orvella-client: OrvellaClient and Rotora with their data in one program
#     folder (/usr/lib/orvella: the client finds its data beside itself), the
#     launcher /usr/bin/orvella-client, the menu entry, its icons and metainfo.
#   orvella-server: /usr/bin/orvella-server, its settings in /etc/orvella and
#     a systemd unit.
# `cpack -G DEB` in the build folder writes both packages; their
# dependencies come from the shared libraries they link (dpkg-shlibdeps).
include(GNUInstallDirs)

set(ORV_CLIENT_DIR ${CMAKE_INSTALL_FULL_LIBDIR}/orvella)
if(CMAKE_INSTALL_LIBDIR MATCHES "^lib/")
  # No architecture folder for the program folder: it holds one program.
  set(ORV_CLIENT_DIR ${CMAKE_INSTALL_PREFIX}/lib/orvella)
endif()
set(ORV_SERVER_BIN ${CMAKE_INSTALL_FULL_BINDIR}/orvella-server)
set(ORV_SERVER_CONF ${CMAKE_INSTALL_FULL_SYSCONFDIR}/orvella/orvella-server.conf)
set(ORV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(ORV_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# --- server ---
install(TARGETS orvella-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${ORV_PACKAGING_DIR}/orvella-server.conf DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/orvella
        COMPONENT server)
configure_file(${ORV_PACKAGING_DIR}/orvella-server.service.in ${ORV_PACKAGING_OUT}/orvella-server.service @ONLY)
install(FILES ${ORV_PACKAGING_OUT}/orvella-server.service DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system
        COMPONENT server)

if(ORV_WITH_QT)
  # --- client ---
  install(TARGETS OrvellaClient Rotora RUNTIME DESTINATION ${ORV_CLIENT_DIR} COMPONENT client)
  install(
    DIRECTORY ${ORV_DEPLOY_DIR}/
    DESTINATION ${ORV_CLIENT_DIR}
    COMPONENT client
    PATTERN "OrvellaClient" EXCLUDE
    PATTERN "Rotora" EXCLUDE
    PATTERN ".generated" EXCLUDE)
  configure_file(${ORV_PACKAGING_DIR}/orvella-client.in ${ORV_PACKAGING_OUT}/orvella-client @ONLY)
  install(PROGRAMS ${ORV_PACKAGING_OUT}/orvella-client DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
  # The game ends at once without the chat client's arguments: no menu entry.
  install(FILES ${ORV_PACKAGING_DIR}/io.github.orvella.Orvella.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
  configure_file(${ORV_PACKAGING_DIR}/io.github.orvella.Orvella.metainfo.xml
                 ${ORV_PACKAGING_OUT}/io.github.orvella.Orvella.metainfo.xml @ONLY)
  install(FILES ${ORV_PACKAGING_OUT}/io.github.orvella.Orvella.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)

  # The menu icons, drawn at build time like the rest of the pictures.
  add_executable(orv_icon_gen ${ORV_PACKAGING_DIR}/icon_gen.cpp)
  target_link_libraries(orv_icon_gen PRIVATE Qt6::Gui)
  orv_warnings(orv_icon_gen)
  add_custom_command(
    OUTPUT ${ORV_PACKAGING_OUT}/icons/.generated
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:orv_icon_gen> ${ORV_PACKAGING_OUT}/icons
    COMMAND ${CMAKE_COMMAND} -E touch ${ORV_PACKAGING_OUT}/icons/.generated
    DEPENDS orv_icon_gen
    COMMENT "Drawing the menu icons")
  add_custom_target(orv_app_icons ALL DEPENDS ${ORV_PACKAGING_OUT}/icons/.generated)
  install(
    DIRECTORY ${ORV_PACKAGING_OUT}/icons/hicolor
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
    COMPONENT client)

  # The installed menu entry and metainfo pass the desktop's own checks.
  find_program(ORV_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(ORV_APPSTREAMCLI appstreamcli)
  if(ORV_DESKTOP_FILE_VALIDATE)
    add_test(NAME packaging.desktop_file COMMAND ${ORV_DESKTOP_FILE_VALIDATE}
                                                 ${ORV_PACKAGING_DIR}/io.github.orvella.Orvella.desktop)
    set_tests_properties(packaging.desktop_file PROPERTIES LABELS packaging)
  endif()
  if(ORV_APPSTREAMCLI)
    add_test(NAME packaging.metainfo COMMAND ${ORV_APPSTREAMCLI} validate --no-net
                                             ${ORV_PACKAGING_OUT}/io.github.orvella.Orvella.metainfo.xml)
    set_tests_properties(packaging.metainfo PROPERTIES LABELS packaging)
  endif()
endif()

# --- packages ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvella)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvella developers <orvella@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server)
if(ORV_WITH_QT)
  list(APPEND CPACK_COMPONENTS_ALL client)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvella.invalid/")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME orvella-server)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "Orvella reference server\nThe hall, room, instant-message, game and media services of Orvella and its web pages on one machine, with a systemd unit.")
# The settings file is the administrator's: kept over upgrades.
file(WRITE ${ORV_PACKAGING_OUT}/server/conffiles "${ORV_SERVER_CONF}\n")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${ORV_PACKAGING_OUT}/server/conffiles)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME orvella-client)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
    "Orvella video chat client\nThe chat client of Orvella (hall, chat rooms with microphones and video, instant messages, gifts) and the lucky-wheel game Rotora.")
# Loaded at run time, so not found from the linked libraries: the fonts of the
# Chinese texts, and the GStreamer elements of the audio/video engine (test
# sources, VP8, Opus, RTP, the jitter buffer, level, V4L2 cameras and the
# sound server's input and output). (The web views' helper process comes from
# the libraries.)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
    "fonts-wqy-microhei | fonts-noto-cjk, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-qpa-plugins")

include(CPack)
