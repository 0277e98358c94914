# cmake -DINPUT=... -DOUTPUT=... -P TextForWindows.cmake: a text file with CR LF line ends,
# as Windows' own text tools expect them (the installer's README.txt and LICENSE.txt).
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
