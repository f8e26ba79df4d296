# The serial link: codec and port map units, and the library over real ptys against kp7sim.
cw_add_test(link_codec_test SOURCES link/codec_test.cpp LIBS vlcodec TIMEOUT 60)
cw_add_test(link_portmap_test SOURCES link/portmap_test.cpp LIBS vlportmap TIMEOUT 60)
# The command builders and reply rules shared by library, simulator and program; the code meanings.
cw_add_test(link_vocabulary_test SOURCES link/vocabulary_test.cpp LIBS vlplink TIMEOUT 60)
cw_add_test(link_pty_test
  SOURCES link/sim_fixture.cpp link/transaction_test.cpp link/port_test.cpp link/kp7sim_test.cpp
    link/stalled_device_test.cpp
  LIBS vlplink kp7sim_core TIMEOUT 120)
# The port-kind query is internal to vlplink; its source is built here on its own against the port map.
cw_add_test(link_port_kind_test SOURCES link/port_kind_test.cpp ${CMAKE_SOURCE_DIR}/vlplink/port_kind.cpp
  LIBS vlportmap TIMEOUT 60)
# The receive thread on its own over a pty, with the receive hooks played by the test.
cw_add_test(link_receive_thread_test SOURCES link/receive_thread_test.cpp ${CMAKE_SOURCE_DIR}/vlplink/receive_thread.cpp
  ${CMAKE_SOURCE_DIR}/vlplink/serial_line.cpp ${CMAKE_SOURCE_DIR}/vlplink/serial_baud.cpp LIBS Threads::Threads TIMEOUT 60)
# The simulated programmer answers a re-sent command again instead of acting on it twice.
cw_add_test(link_kp7sim_repeat_test SOURCES link/kp7sim_repeat_test.cpp LIBS vlplink kp7sim_core TIMEOUT 60)
