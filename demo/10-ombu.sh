#!/bin/sh
# libombu: locale and codeset detection, and a configuration file rewritten
# in place (comments and line order kept, replaced atomically).
set -e
conf="$DEMO_OUT/ombu-demo.conf"
cat > "$conf" <<'CONF'
# quillon demo configuration
fontsize = 12

# colours
fg_color = black   # a trailing comment
CONF
echo "\$ LANG=ja_JP.EUC-JP ombu-demo --fontsize=16 --fg=navy $conf"
env -u LC_ALL -u LC_CTYPE LANG=ja_JP.EUC-JP ombu-demo --fontsize=16 --fg=navy "$conf"
echo
echo "\$ LANG=xx_XX.unknown ombu-demo $conf"
env -u LC_ALL -u LC_CTYPE LANG=xx_XX.unknown ombu-demo "$conf"
