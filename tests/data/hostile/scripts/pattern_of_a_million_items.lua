-- expect: pattern too complex
-- A million pattern items: the C recursion of the matcher.
string.find("", ("a*"):rep(1e6))
