-- expect: resulting string too large
-- Two gigabytes of one letter, at load.
huge = string.rep("x", 2^31 - 1)
