module tavelbrook/enginecheck

go 1.19
