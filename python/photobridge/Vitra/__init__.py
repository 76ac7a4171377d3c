"""Stand-in for the Vitra package's Python side, which lives outside this
project: just enough of a package for Vitra._photobridge to be imported."""
