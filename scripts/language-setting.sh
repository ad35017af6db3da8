# The plug-in's language setting, for scripts that drive it under Wine: where it is kept, read
# from plugin/language.hpp (the one place it is written), and how to set it and put back what
# was there. Source it with wine_run=(scripts/wine-run [--win64]) set.
#
#   previous=$(language_saved)   # the stored language, empty when there is none
#   language_store Russian
#   language_restore "$previous"
language_header=$(dirname "${BASH_SOURCE[0]}")/../plugin/language.hpp
# "Software\\RIT\\The Bat!\\" in the header: single backslashes, none at the end.
language_key='HKCU\'$(sed -n 's/.*kLanguageKeyPath = "\(.*\)";.*/\1/p' "$language_header" |
  sed 's/\\\\/\\/g; s/\\$//')
language_value=$(sed -n 's/.*kLanguageValueName = "\(.*\)";.*/\1/p' "$language_header")
if [ "$language_key" = 'HKCU\' ] || [ -z "$language_value" ]; then
  echo "language-setting: the key or value name is missing from $language_header" >&2
  exit 1
fi

language_saved() {
  "${wine_run[@]}" reg query "$language_key" /v "$language_value" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$language_value *REG_SZ *//p" || true
}

language_store() {
  "${wine_run[@]}" reg add "$language_key" /v "$language_value" /t REG_SZ /d "$1" /f \
    >/dev/null 2>&1
}

language_restore() {
  if [ -n "$1" ]; then
    language_store "$1" || true
  else
    "${wine_run[@]}" reg delete "$language_key" /v "$language_value" /f >/dev/null 2>&1 || true
  fi
}
