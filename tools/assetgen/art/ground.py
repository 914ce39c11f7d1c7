"""Outlines shared by a picture and its physics shape, in design points with y up."""

# Result scene ground: a wide valley whose floor carries the pile from x = 300 to 2300 points
# (0.6 to 4.6 m); it reaches past the right edge because the pile does.
DEATH_GROUND = [(-120, 900), (60, 560), (150, 260), (215, 120), (300, 72), (700, 60), (1136, 54),
                (1600, 60), (2150, 66), (2330, 80), (2400, 150), (2450, 420), (2540, 900)]
DEATH_GROUND_BOTTOM = -200

# Game scene ledges (from the physics arena): cannon ledge and safe ledge, 281.25 points high.
LEDGE_TOP = 281.25
LEFT_LEDGE = [(0, 0), (0, LEDGE_TOP), (250, LEDGE_TOP), (225, 0)]
RIGHT_LEDGE_X = 2272 - 253.125
