module tavelbrook/benchdirect

go 1.19
