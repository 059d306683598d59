# The in-process side of the Ruby row: the same work the Ruby engine does for
# one test request (compile, find every match with its groups), in Ruby's own
# Onigmo, without the protocol. Prints "requests seconds matches".
#
#     ruby direct_ruby.rb PATTERN TEXT_FILE SECONDS
pattern, file, seconds = ARGV
text = File.read(file, encoding: "UTF-8")
budget = Float(seconds)

def round(pattern, text)
  re = Regexp.new(pattern)
  found = []
  text.scan(re) do
    m = Regexp.last_match
    found << [m.begin(0), m[0], m.captures, m.named_captures]
  end
  found.size
end

round(pattern, text) # warm-up, not timed
clock = -> { Process.clock_gettime(Process::CLOCK_MONOTONIC) }
start = clock.call
requests = 0
matches = 0
loop do
  matches = round(pattern, text)
  requests += 1
  break if clock.call - start >= budget
end
printf("%d %.6f %d\n", requests, clock.call - start, matches)
