// The ui server: written with the machine-wide window registry.
