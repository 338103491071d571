# Installation layout (filled in below).
