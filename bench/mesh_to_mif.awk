# What a user might write instead of the converter: the same four files from a mesh file,
# in plain awk, for the benchmark's "script" peer. Not part of the program.
#
#   LC_ALL=C awk -v base=NAME -v items=N -f mesh_to_mif.awk NAME.txt
#
# Writes NAME.mif, NAME.mid, NAME_2.mif and NAME_2.mid (each ending in 0x1A). Records are
# CR LF lines after one header line; a mesh code's digits give the corner, doubles
# throughout, coordinates through printf's %.8f.
BEGIN {
  RS = "\r\n"
  area_mif = base ".mif"; area_mid = base ".mid"
  cell_mif = base "_2.mif"; cell_mid = base "_2.mid"
  preamble = "Version 300\r\nCharset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n" \
             "CoordSys Earth Projection 1, 0\r\n"
  printf "%sColumns %d \r\n", preamble, items > area_mif
  for (i = 1; i <= items; i++) printf "  %c Integer\r\n", 64 + i > area_mif
  printf "Data\r\n\r\n" > area_mif
  printf "%sColumns 1\r\n  code char(2)\r\nData\r\n\r\n", preamble > cell_mif
  lat2 = 1 / 12; lon2 = 0.125
  lat3 = lat2 / 10; lon3 = lon2 / 10
  latc = lat3 / 10; lonc = lon3 / 10
  cells = 7 * items + 26
}
NR == 1 || $0 == "\032" { next }
{
  code = substr($0, 6, 8)
  y = (substr(code, 1, 2) * 2) / 3 + substr(code, 5, 1) * lat2 + substr(code, 7, 1) * lat3
  x = (substr(code, 3, 2) + 100) + substr(code, 6, 1) * lon2 + substr(code, 8, 1) * lon3
  ring(area_mif, x, y, lon3, lat3)
  row = ""
  for (i = 1; i <= items; i++) {
    value = substr($0, 7 * i + 12, 7) + 0
    row = row sprintf(" %d ", value) (i < items ? "," : "\r\n")
  }
  printf "%s", row > area_mid
  for (j = 0; j < 10; j++) {
    yj = latc * j + y
    for (k = 0; k < 10; k++) {
      c = substr($0, cells + 10 * j + k, 1)
      if (c == "F") continue
      printf "\"%s\"\r\n", c > cell_mid
      ring(cell_mif, lonc * k + x, yj, lonc, latc)
    }
  }
}
function ring(file, x, y, dx, dy) {
  printf "Region  1\r\n  5\r\n%13.8f%13.8f\r\n%13.8f%13.8f\r\n%13.8f%13.8f\r\n" \
         "%13.8f%13.8f\r\n%13.8f%13.8f\r\n", x, y, x + dx, y, x + dx, y + dy, x, y + dy, x, y > file
}
END {
  printf "\032" > area_mif; printf "\032" > area_mid
  printf "\032" > cell_mif; printf "\032" > cell_mid
}
