// The libraries' shared precompiled headers are made with this file; it has no code of its own.
