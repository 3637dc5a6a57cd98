#pragma once

// The device (or image file) that the FUSE driver of fd's file system was started on, opened for
// reading; -1 where it cannot be told. The driver is found among the user's processes by the
// mount point it was given; nothing of any other mount is touched, as another driver may not
// answer.
int openFuseDriverDevice(int fd);
