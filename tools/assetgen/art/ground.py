"""Outlines shared by a picture and its physics shape, in design points with y up."""

# Result scene ground: a wide valley whose floor carries the pile from x = 300 to 2300 points
# (0.6 to 4.6 m); it reaches past the right edge because the pile does. The floor lies above the
# 140-point caption strip of the shared picture, so the pile shows in it from the first death on.
_FLOOR_RAISE = 120
DEATH_GROUND = [(x, y + _FLOOR_RAISE) for x, y in
                [(-120, 900), (60, 560), (150, 260), (215, 120), (300, 72), (700, 60), (1136, 54),
                 (1600, 60), (2150, 66), (2330, 80), (2400, 150), (2450, 420), (2540, 900)]]
DEATH_GROUND_BOTTOM = -200

# Game scene ledges (from the physics arena): cannon ledge and safe ledge, 281.25 points high.
LEDGE_TOP = 281.25
LEFT_LEDGE = [(0, 0), (0, LEDGE_TOP), (250, LEDGE_TOP), (225, 0)]
RIGHT_LEDGE_X = 2272 - 253.125

# The hill beyond the right edge of the design area that hides where creatures leave the arena on
# wide screens: its picture's left edge stands this far right of that edge.
SIDE_HILL_GAP = 50
