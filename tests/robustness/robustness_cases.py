"""The cases of the robustness run: where a fault falls (place), what kind it is, and what the
wizard must then do (outcome).

Every case starts the server with the timeline WAITING:posted,RUNNING:1,DONE, so the readiness
wait takes exactly one request (the first /meta/status the server sees), the status monitor's
first request is the second and its first long poll the third (in reconfigure mode nobody
listens before the last page, so that poll waits until then). Every other fault falls on the
first request of its method and path, so a second press of the same button goes through.

Each case expects an exact number of "Unhandled exception" lines in the log: one for a failure
that nobody catches (a page's load or save, the variant, the locale test, a body that is no status
in the monitor's loop), none for one that is handled where it falls by design (the readiness wait
retries, the monitor takes a non-200 answer or a lost connection as "no status", the reboot reads
no answer). A request that is never answered gives its one line when the close stops the server
and the connection ends; after a dead server every request that met it gives one.

The hostile kinds are read by the wizard as the misbehaving ones they stand for: JSON nested too
deep and a number out of range are answers that are not JSON (as notjson), and a body that never
ends is given up at the size cap with a format error (as garbage, which fails while reading too).
Every case also measures the wizard's peak memory, which must stay under MEMORY_BOUND_MIB.

A connection closed without an answer is a case of its own: libsoup sends a GET once more when the
server closes a kept-alive connection before answering, and then the fault has no effect at all
(the run sees that in the server's output and expects the outcome of a late answer).
"""
from dataclasses import dataclass, field

TIMELINE = "WAITING:posted,RUNNING:1,DONE"
SLOW_SECONDS = 2

KINDS = ["500", "204", "garbage", "notjson", "list", "close", "hang", "slow", "die", "deep", "bignum", "endless"]
# The kind whose outcome each hostile kind has.
LIKE = {"deep": "notjson", "bignum": "notjson", "endless": "garbage"}
# The wizard's peak resident memory (VmHWM) in any case; an answer is capped at 1 MiB, so a
# hostile one must not move it far from a plain run's (about 100 MiB under Xvfb).
MEMORY_BOUND_MIB = 300


def like(kind):
    return LIKE.get(kind, kind)
FLOWS = ["reconfigure", "setup"]

# Outcomes: what the wizard does at the place once the fault has fallen.
ABSORBED = "absorbed"    # handled where it falls, or only late: the flow goes on
LOGGED = "logged"        # the wizard goes on; the failure is logged
REFUSED = "refused"      # the user stays on the page with the entries; a second press goes on
STOPS = "stops"          # the start-up cannot go on: no page of the flow ever shows
WAITS = "waits"          # a request that is never answered: the wizard waits there, usable
GONE = "gone"            # the server has died: the failure view shows at once, wherever the user is


def _kinds(**by_kind):
    # Python names cannot start with a digit: k500 stands for 500, k204 for 204.
    return {(k[1:] if k[0] == "k" and k[1:].isdigit() else k): v for k, v in by_kind.items()}


# The usual table of a request that a page (or the start-up) awaits and nobody catches.
UNCAUGHT = dict(k500=LOGGED, k204=LOGGED, garbage=LOGGED, notjson=LOGGED, list=LOGGED, close=LOGGED,
                hang=ABSORBED, die=GONE)
# An awaited post: any 200 answer in UTF-8 is an acceptance (its body is only logged).
SAVE = dict(k500=REFUSED, k204=REFUSED, garbage=REFUSED, notjson=ABSORBED, list=ABSORBED, close=REFUSED,
            hang=WAITS, die=GONE)


@dataclass(frozen=True)
class Place:
    name: str            # name in the table
    flows: tuple         # the flows in which the place is tried
    rule: str            # fault rule, {kind} standing for the kind
    outcomes: dict       # kind -> outcome, or kind -> {flow: outcome}; slow is always ABSORBED
    page: str = ""       # the page the fault falls on, "" for the start-up and the end
    step: object = ""    # "start", "load", "check", "save" or "end", or {flow: step}
    # Whether the wizard's client makes the request: one left unanswered fails when the close
    # stops the server, and nobody catches that (the readiness wait, the monitor and the reboot
    # make their requests on their own terms).
    client: bool = True
    unhandled: dict = field(default_factory=dict)  # kind -> lines, where the outcome's rule is wrong
    monitor_lost: tuple = ()  # kinds after which the monitor publishes nothing more
    # Kinds after which the server never gets done: it answered the post without taking it, so
    # it waits for it still (the wizard cannot tell).
    never_done: tuple = ()

    def step_in(self, flow):
        return self.step[flow] if isinstance(self.step, dict) else self.step

    def outcome(self, kind, flow):
        if kind == "slow":
            return ABSORBED
        value = self.outcomes[like(kind)]
        return value[flow] if isinstance(value, dict) else value


BOTH = ("reconfigure", "setup")
SETUP = ("setup",)
RECONFIGURE = ("reconfigure",)

PLACES = [
    # The readiness wait retries transport and parsing failures; a JSON list is no status at all,
    # and a dead server is given up after thirty attempts.
    Place("readiness", BOTH, "GET/meta/status:{kind}:1", step="start", client=False,
          outcomes=_kinds(k500=ABSORBED, k204=ABSORBED, garbage=ABSORBED, notjson=ABSORBED, list=STOPS,
                          close=ABSORBED, hang=WAITS, die=STOPS)),
    # The monitor's first request: a non-200 answer, a lost connection or a body that is no status
    # leaves the status unknown; the monitor's probe finds the server there five seconds later and
    # the long poll resumes, so the flow goes on.
    Place("status start", BOTH, "GET/meta/status:{kind}:2", step="start", client=False,
          outcomes=_kinds(k500=ABSORBED, k204=ABSORBED, garbage=ABSORBED, notjson=ABSORBED, list=ABSORBED,
                          close=ABSORBED, hang=WAITS, die=GONE),
          unhandled=_kinds(k500=0, k204=0, close=0)),
    # The first long poll: however it fails, the status is unknown until the probe finds the
    # server again and the long poll resumes. The start-up follows the server from the start in
    # both flows. A poll that is never answered is the server's own waiting: nothing more is
    # heard, and the last page waits.
    Place("status poll", BOTH, "GET/meta/status:{kind}:3", step="start",
          client=False,
          outcomes=_kinds(k500=ABSORBED, k204=ABSORBED, garbage=ABSORBED, notjson=ABSORBED, list=ABSORBED,
                          close=ABSORBED, hang=ABSORBED, die=GONE),
          unhandled=_kinds(k500=0, k204=0, close=0),
          monitor_lost=("hang",)),
    # The poll that would bring DONE, while the last page waits and the server is busy: the probe
    # finds the server again and DONE comes with the resumed poll.
    Place("status poll late", SETUP, "GET/meta/status:{kind}:4", step="end", client=False,
          outcomes=_kinds(k500=ABSORBED, k204=ABSORBED, garbage=ABSORBED, notjson=ABSORBED, list=ABSORBED,
                          close=ABSORBED, hang=ABSORBED, die=GONE),
          monitor_lost=("hang",)),
    Place("variant", BOTH, "GET/meta/client_variant:{kind}:1", step="start",
          outcomes=_kinds(k500=STOPS, k204=STOPS, garbage=STOPS, notjson=STOPS, list=STOPS, close=STOPS,
                          hang=WAITS, die=GONE)),
    # Any text the server answers is read as a locale; only a failed exchange stops the start.
    Place("locale test", SETUP, "GET/locale:{kind}:1", step="start",
          outcomes=_kinds(k500=STOPS, k204=STOPS, garbage=STOPS, notjson=ABSORBED, list=ABSORBED,
                          close=STOPS, hang=WAITS, die=GONE)),
    Place("language load", SETUP, "GET/wslsetupoptions:{kind}:1", page="language", step="load",
          outcomes=_kinds(**UNCAUGHT)),
    # The language page does not wait for its two posts: the wizard goes on whatever they give.
    Place("options save", SETUP, "POST/wslsetupoptions:{kind}:1", page="language", step="save",
          outcomes=_kinds(**dict(UNCAUGHT, notjson=ABSORBED, list=ABSORBED))),
    Place("locale save", SETUP, "POST/locale:{kind}:1", page="language", step="save",
          outcomes=_kinds(**dict(UNCAUGHT, notjson=ABSORBED, list=ABSORBED))),
    Place("profile load", SETUP, "GET/identity:{kind}:1", page="profile", step="load",
          outcomes=_kinds(**UNCAUGHT)),
    Place("username check", SETUP, "GET/identity/validate_username:{kind}:1", page="profile", step="check",
          outcomes=_kinds(**UNCAUGHT)),
    Place("profile save", SETUP, "POST/identity:{kind}:1", page="profile", step="save",
          outcomes=_kinds(**SAVE), never_done=("notjson", "list")),
    Place("advanced load", RECONFIGURE, "GET/wslconfbase:{kind}:1", page="advanced", step="load",
          outcomes=_kinds(**UNCAUGHT)),
    Place("advanced save", RECONFIGURE, "POST/wslconfbase:{kind}:1", page="advanced", step="save",
          outcomes=_kinds(**SAVE)),
    Place("config load", RECONFIGURE, "GET/wslconfadvanced:{kind}:1", page="configuration", step="load",
          outcomes=_kinds(**UNCAUGHT)),
    Place("config save", RECONFIGURE, "POST/wslconfadvanced:{kind}:1", page="configuration", step="save",
          outcomes=_kinds(**SAVE), never_done=("notjson", "list")),
    # The reboot reads no answer and forgives a connection that ends without one (a dying server
    # included): the window closes after every kind but a request that is never answered.
    Place("reboot", BOTH, "POST/shutdown:{kind}:1", step="end", client=False,
          outcomes=_kinds(k500=ABSORBED, k204=ABSORBED, garbage=ABSORBED, notjson=ABSORBED, list=ABSORBED,
                          close=ABSORBED, hang=WAITS, die=ABSORBED)),
]


@dataclass(frozen=True)
class Case:
    flow: str
    place: Place
    kind: str

    @property
    def name(self):
        return "%s.%s.%s" % (self.flow, self.place.name.replace(" ", "-"), self.kind)

    @property
    def rule(self):
        kind = "slow:%g" % SLOW_SECONDS if self.kind == "slow" else self.kind
        return self.place.rule.format(kind=kind)

    @property
    def outcome(self):
        return self.place.outcome(self.kind, self.flow)

    @property
    def step(self):
        return self.place.step_in(self.flow)

    def expected_unhandled(self):
        """The "Unhandled exception" lines the fault must give, or None after a dead server:
        then each request that met it gives one line, counted from the log."""
        if like(self.kind) in self.place.unhandled:
            return self.place.unhandled[like(self.kind)]
        if self.outcome == GONE:
            return None
        if self.kind == "hang":
            return 1 if self.place.client else 0
        return 1 if self.outcome in (LOGGED, REFUSED, STOPS) else 0

    @property
    def last_page_waits(self):
        """Whether the last page waits for ever: the monitor publishes nothing more, or the server
        never gets done."""
        return like(self.kind) in self.place.monitor_lost or like(self.kind) in self.place.never_done


def all_cases():
    return [Case(flow, place, kind) for flow in FLOWS for place in PLACES if flow in place.flows
            for kind in KINDS]
