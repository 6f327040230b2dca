// Open message boxes: written with the machine-wide window registry.
