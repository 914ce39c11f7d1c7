"""Vector drawings of every picture, in design points (y down inside a picture)."""
