# lwIP 2.1.3 (core, IPv4, ethernet) as a static library with the kit's lwipopts.h.
# The sources come from Debian's source package, unpacked by `./kit setup`.
set(LWIP_DIR ${CMAKE_SOURCE_DIR}/build/deps/lwip-2.1.3 CACHE PATH "Unpacked lwIP 2.1.3 sources")
if(NOT EXISTS ${LWIP_DIR}/src/core/tcp.c)
  message(FATAL_ERROR "lwIP sources not found in ${LWIP_DIR}: run ./kit setup")
endif()

set(lwip_core init def inet_chksum ip mem memp netif pbuf raw stats sys timeouts tcp tcp_in tcp_out udp)
set(lwip_ipv4 etharp icmp ip4 ip4_addr ip4_frag)
list(TRANSFORM lwip_core PREPEND ${LWIP_DIR}/src/core/)
list(TRANSFORM lwip_ipv4 PREPEND ${LWIP_DIR}/src/core/ipv4/)
list(TRANSFORM lwip_core APPEND .c)
list(TRANSFORM lwip_ipv4 APPEND .c)

add_library(lwip STATIC ${lwip_core} ${lwip_ipv4} ${LWIP_DIR}/src/netif/ethernet.c)
target_include_directories(lwip SYSTEM PUBLIC ${LWIP_DIR}/src/include)
# lwIP's options, and all of this kit that lwIP's own sources see: lwipopts.h,
# arch/cc.h, the hooks header lwipopts.h names (LWIP_HOOK_FILENAME) and the
# interface layer's options. The one folder lwIP's users get, and the one the
# firmware install exports (cmake/firmware-install.cmake reads it from the
# target's ZM740_LWIP_PORT_DIR); the layer's own lwIP adaptation
# (ZM740LwipCompat.h) stays in the layer's folder.
set(lwip_port ${CMAKE_SOURCE_DIR}/source/user/netif/lwip-port)
target_include_directories(lwip PUBLIC ${lwip_port})
set_target_properties(lwip PROPERTIES ZM740_LWIP_PORT_DIR ${lwip_port})
# lwipopts.h reads the keep-alive record of the socket library's public header.
target_link_libraries(lwip PUBLIC zm740sock_api)
target_compile_options(lwip PRIVATE -w)
if(ZM740_TARGET STREQUAL "arm")
  # lwIP's asserts cost about a third of its code on the chip.
  target_compile_definitions(lwip PUBLIC LWIP_NOASSERT)
endif()
