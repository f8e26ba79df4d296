# The saved payout options file of the ccTalk payout interface.
cw_add_fuzzer(interface_payout_options SOURCES interface/payout_options_fuzz.cpp LIBS cwcore)
