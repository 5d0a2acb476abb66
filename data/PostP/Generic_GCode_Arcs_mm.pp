+ Gravix post processor: generic G-code in millimetres, straight moves and I/J arcs.
+
+ Line numbers N10, N20 ... (wrapping after N99990), Z in every move line,
+ feed rates written when they change, a program pause (M0) for tool changes.
+ Names and notes in comments have their round brackets replaced by < and >
+ so that no name can close its comment.

POST_NAME = "Generic G-code arcs (mm)"
FILE_EXTENSION = "nc"
UNITS = MM

LINE_NUMBER_START = 10
LINE_NUMBER_INCREMENT = 10
LINE_NUMBER_MAXIMUM = 99990

SUBSTITUTE = "(<)>"

VAR LINE_NUMBER = [N|A|N|1.0]
VAR SPINDLE_SPEED = [S|A||1.0]
VAR FEED_RATE = [F|C| F|1.1]
VAR X_POSITION = [X|A|X|1.3]
VAR Y_POSITION = [Y|A|Y|1.3]
VAR Z_POSITION = [Z|A|Z|1.3]
VAR X_HOME_POSITION = [XH|A|X|1.3]
VAR Y_HOME_POSITION = [YH|A|Y|1.3]
VAR Z_HOME_POSITION = [ZH|A|Z|1.3]
VAR SAFE_Z_HEIGHT = [SAFEZ|A|Z|1.3]
VAR ARC_CENTRE_I_INC_POSITION = [I|A|I|1.3]
VAR ARC_CENTRE_J_INC_POSITION = [J|A|J|1.3]

begin HEADER
"(Toolpath: [TOOLPATH_NAME])"
"(Notes: [TOOLPATH_NOTES])"
"(Tool [T]: [TOOLNAME])"
"(Post processor: [POST_NAME])"
"(Written [DATE] [TIME])"
"(Material X [XLENGTH] Y [YLENGTH] Z [ZLENGTH], Z zero on the [Z_ORIGIN])"
"[N] G90 G94 G17 G21"
"[N] G0 [ZH]"
"[N] G0 [XH] [YH] [ZH]"
"[N] S[S] M3"

begin NEW_SEGMENT
"(Toolpath: [TOOLPATH_NAME])"

begin TOOLCHANGE
"[N] M5"
"[N] G0 [ZH]"
"(Change to tool [T]: [TOOLNAME])"
"[N] M0"
"[N] S[S] M3"

begin RAPID_MOVE
"[N] G0 [X] [Y] [Z]"

begin RETRACT_MOVE
"[N] G0 [X] [Y] [Z]"

begin FEED_MOVE
"[N] G1 [X] [Y] [Z][F]"

begin PLUNGE_MOVE
"[N] G1 [X] [Y] [Z][F]"

begin CW_ARC_MOVE
"[N] G2 [X] [Y] [Z] [I] [J][F]"

begin CCW_ARC_MOVE
"[N] G3 [X] [Y] [Z] [I] [J][F]"

begin FOOTER
"[N] G0 [ZH]"
"[N] G0 [XH] [YH] [ZH]"
"[N] M5"
"[N] M30"
