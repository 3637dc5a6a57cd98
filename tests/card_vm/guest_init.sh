#!/bin/busybox sh
# The guest's first process: the kernel's file systems, the modules, the test's script, power
# off. Its last console line is "@exit STATUS".
/bin/busybox --install -s /bin
export PATH=/bin HOME=/root TMPDIR=/tmp LANG=C.UTF-8
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs -o size=90% tmp /tmp
echo "@guest-up"
for module in $(cat /lib/modules/order); do
    insmod "/lib/modules/$module" || echo "guest: could not load $module"
done
. /lib/guest.sh
wait_for_disks $(cat /etc/disks) || echo "guest: a disk is missing"
cd /root
sh -c '. /lib/guest.sh && . /script.sh' </dev/null
status=$?
# What the script left in /out goes back on the second disk.
tar -cf /dev/out -C /out . 2>/dev/null
sync
echo "@exit $status"
poweroff -f
