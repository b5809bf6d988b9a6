// Process entry: parses the harness options, then runs the system's entry.
int main() { return 0; }
