+ Gravix post processor: Grbl in inches.
+
+ Grbl reads lines of at most 80 characters ending in a line feed, and has no
+ tool changer and no tool length offsets: no line numbers, no M6 and no G43,
+ no names in comments (a long name would make a line too long), positions
+ to 4 decimals, arcs with I and J (helical when Z changes). Every toolpath
+ saved together must use the same tool.

POST_NAME = "Grbl (inch)"
FILE_EXTENSION = "gcode"
UNITS = INCHES
LINE_ENDING = "[10]"

SUBSTITUTE = "(<)>"

VAR SPINDLE_SPEED = [S|A||1.0]
VAR FEED_RATE = [F|C| F|1.2]
VAR X_POSITION = [X|A|X|1.4]
VAR Y_POSITION = [Y|A|Y|1.4]
VAR Z_POSITION = [Z|A|Z|1.4]
VAR X_HOME_POSITION = [XH|A|X|1.4]
VAR Y_HOME_POSITION = [YH|A|Y|1.4]
VAR Z_HOME_POSITION = [ZH|A|Z|1.4]
VAR ARC_CENTRE_I_INC_POSITION = [I|A|I|1.4]
VAR ARC_CENTRE_J_INC_POSITION = [J|A|J|1.4]

begin HEADER
"G20 G90 G94 G17"
"G0 [ZH]"
"G0 [XH] [YH] [ZH]"
"M3 S[S]"

begin RAPID_MOVE
"G0 [X] [Y] [Z]"

begin RETRACT_MOVE
"G0 [X] [Y] [Z]"

begin FEED_MOVE
"G1 [X] [Y] [Z][F]"

begin PLUNGE_MOVE
"G1 [X] [Y] [Z][F]"

begin CW_ARC_MOVE
"G2 [X] [Y] [Z] [I] [J][F]"

begin CCW_ARC_MOVE
"G3 [X] [Y] [Z] [I] [J][F]"

begin FOOTER
"G0 [ZH]"
"G0 [XH] [YH] [ZH]"
"M5"
"M30"
