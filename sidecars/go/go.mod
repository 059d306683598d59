module tavelbrook/goengine

go 1.19
