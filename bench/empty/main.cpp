// The empty program the start-up benchmark measures the game against: it
// starts, maps the C++ runtime as the game does, and ends.
int main() { return 0; }
