"""One form post to the reference server, for the scripts that act beside the client."""
import json
import urllib.error
import urllib.parse
import urllib.request


def post(base, route, fields, token=""):
    """The reply's JSON; the server's errors carry a JSON body too; {} while it does not listen."""
    request = urllib.request.Request(
        base + route, data=urllib.parse.urlencode(fields).encode(),
        headers={"Authorization": token})
    try:
        with urllib.request.urlopen(request, timeout=5) as reply:
            return json.load(reply)
    except urllib.error.HTTPError as error:
        return json.load(error)
    except OSError:
        return {}
