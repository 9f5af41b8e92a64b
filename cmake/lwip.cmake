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
# The options folder: lwipopts.h, arch/cc.h and the hook header lwipopts.h names.
target_include_directories(lwip PUBLIC ${CMAKE_SOURCE_DIR}/source/user/netif)
# lwipopts.h reads the keep-alive record of the socket library's public header.
target_link_libraries(lwip PUBLIC zm740sock_api)
target_compile_options(lwip PRIVATE -w)
if(ZM740_TARGET STREQUAL "arm")
  # lwIP's asserts cost about a third of its code on the chip.
  target_compile_definitions(lwip PUBLIC LWIP_NOASSERT)
endif()
