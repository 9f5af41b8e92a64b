# `cmake --install build/arm --prefix DIR`: what firmware of one's own needs,
# in one prefix: the stack's libraries (link them as one group, as zm740stack
# does), the public headers, lwIP's options folder the libraries were built
# with (lwip-port/: lwipopts.h, arch/cc.h, the interface layer's options and
# hooks, exactly the folder lwIP's own users see), and the chip's start-up,
# linker script, system calls, board support (interrupts, flash, reset) with
# the board's registers and the network record's reader and writer to copy
# and adapt.
include(GNUInstallDirs)
install(TARGETS zm740sock zm740netif zm740netif_ethctl zm740netif_dma_ram ethctl zm740debug zm740upgrade zm740iapcheck lwip
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES
  ${CMAKE_SOURCE_DIR}/source/user/zm740sock/include/zm740sock/zm740sock.h
  ${CMAKE_SOURCE_DIR}/source/user/zm740sock/include/zm740sock/ZM740KeepLive.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zm740sock)
install(FILES
  ${CMAKE_SOURCE_DIR}/SRC/ZM740BAS.h
  ${CMAKE_SOURCE_DIR}/SRC/ZM740SFR.h
  ${CMAKE_SOURCE_DIR}/SRC/SYSFREQ.h
  ${CMAKE_SOURCE_DIR}/SRC/Mii.h
  ${CMAKE_SOURCE_DIR}/SRC/RecordWords.h
  ${CMAKE_SOURCE_DIR}/HareWare/inc/Debug.h
  ${CMAKE_SOURCE_DIR}/firmware/upgrade/UpgradeService.h
  ${CMAKE_SOURCE_DIR}/source/user/netif/include/ZM740NetifIsn.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
get_target_property(lwip_port lwip ZM740_LWIP_PORT_DIR)
install(DIRECTORY ${lwip_port}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES
  ${CMAKE_SOURCE_DIR}/firmware/chip/Startup.S
  ${CMAKE_SOURCE_DIR}/firmware/chip/StackMap.h
  ${CMAKE_SOURCE_DIR}/firmware/chip/zm740-chip.ld
  ${CMAKE_SOURCE_DIR}/firmware/chip/zm740-sections.ld
  ${CMAKE_SOURCE_DIR}/firmware/chip/zm740-slots.ld
  ${CMAKE_SOURCE_DIR}/firmware/chip/Syscalls.cpp
  ${CMAKE_SOURCE_DIR}/firmware/chip/BoardSupport.h
  ${CMAKE_SOURCE_DIR}/firmware/chip/BoardSupport.cpp
  ${CMAKE_SOURCE_DIR}/firmware/chip/BoardFlash.cpp
  ${CMAKE_SOURCE_DIR}/firmware/chip/BoardReset.cpp
  ${CMAKE_SOURCE_DIR}/firmware/chip/BoardRegisters.h
  ${CMAKE_SOURCE_DIR}/firmware/chip/NetConfig.h
  ${CMAKE_SOURCE_DIR}/firmware/chip/NetConfig.cpp
  ${CMAKE_SOURCE_DIR}/firmware/chip/IsnSecretRecord.h
  ${CMAKE_SOURCE_DIR}/firmware/chip/IsnSecretRecord.cpp
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zm740/chip)
