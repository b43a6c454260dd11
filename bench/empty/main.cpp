// The empty program the start-up benchmark measures the game against: it
// starts and ends, so its time is what any program pays to be spawned,
// loaded with the C library and reaped.
int main() { return 0; }
