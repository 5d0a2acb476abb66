+ Gravix post processor: LinuxCNC in inches.
+
+ Tool changes with T M6 and the tool length offset G43 H of the same tool,
+ spindle on with M3 S, arcs with I and J (helical when Z changes), Z in every
+ move line, line feed line endings, the program ends with M2.
+ Names and notes in comments have their round brackets replaced by < and >:
+ LinuxCNC refuses a comment that holds another opening bracket.

POST_NAME = "LinuxCNC (inch)"
FILE_EXTENSION = "ngc"
UNITS = INCHES
LINE_ENDING = "[10]"

SUBSTITUTE = "(<)>"

VAR TOOL_NUMBER = [T|A||1.0]
VAR SPINDLE_SPEED = [S|A||1.0]
VAR FEED_RATE = [F|C| F|1.2]
VAR X_POSITION = [X|A|X|1.5]
VAR Y_POSITION = [Y|A|Y|1.5]
VAR Z_POSITION = [Z|A|Z|1.5]
VAR X_HOME_POSITION = [XH|A|X|1.5]
VAR Y_HOME_POSITION = [YH|A|Y|1.5]
VAR Z_HOME_POSITION = [ZH|A|Z|1.5]
VAR ARC_CENTRE_I_INC_POSITION = [I|A|I|1.5]
VAR ARC_CENTRE_J_INC_POSITION = [J|A|J|1.5]

begin HEADER
"(Toolpath: [TOOLPATH_NAME])"
"(Notes: [TOOLPATH_NOTES])"
"(Post processor: [POST_NAME])"
"(Written [DATE] [TIME])"
"G20 G90 G94 G17 G40 G49 G80"
"G0 [ZH]"
"(Tool [T]: [TOOLNAME])"
"T[T] M6"
"G43 H[T]"
"G0 [XH] [YH] [ZH]"
"M3 S[S]"

begin NEW_SEGMENT
"(Toolpath: [TOOLPATH_NAME])"

begin TOOLCHANGE
"M5"
"G0 [ZH]"
"(Tool [T]: [TOOLNAME])"
"T[T] M6"
"G43 H[T]"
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
"M2"
