# The socket library's tests on the wire double: real lwIP behind a double of the MAC.
set(ZM740SOCK_NET_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/support/NetBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/SegmentForge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostilePeerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LossRecoveryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemovalTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReceiveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TcpTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdversarialTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SendTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClosingTest.cpp)
