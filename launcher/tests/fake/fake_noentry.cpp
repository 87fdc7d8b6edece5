// A library the launcher can load that has no module entry.
extern "C" __attribute__((visibility("default"))) int FakeNothing() { return 0; }
