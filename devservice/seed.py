"""The seeded state of the service: what a fresh state folder and every reset start from."""

DAY = 86400

# Service settings; the control port can change any of them (POST /settings).
SETTINGS = {
    # getConfig
    "pingtime": 300,
    "qq": "800012345",
    "notice": "欢迎使用Korvessa加速器，祝您游戏愉快！",
    "ipinfo": "本地网络",
    "outerip": "",  # empty: the address the request came from
    "server_id": 1,
    "process": "Lorvane.exe|LorvaneClient.exe|TqLauncher.exe",
    "files_base_url": "",  # empty: https:// + the Host the getConfig request named
    "acl_md5_override": "",  # non-empty: announced instead of the ACL file's real MD5
    "route_md5_override": "",
    # checkVersion: a client whose "Version" header is below latest_version is offered update_info
    "latest_version": 9,
    "update_info": {
        "version": "V1.1.0",
        "url": "https://api1.velkaro.example/files/update.zip",
        "md5": "",
        "desc": "修复已知问题，提升加速稳定性",
    },
    # accounts and tokens
    "register_trial_seconds": DAY,
    "token_ttl_seconds": 7 * DAY,
    "token_grace_seconds": 30 * DAY,
    "single_session": False,  # true: a new sign-in makes the account's older tokens answer 10013
    # replies of at least this many bytes are gzip-compressed when the client accepts it; -1: never
    "gzip_min_bytes": 1024,
}

# (user_id, username, password, nickname, remaining seconds)
ACCOUNTS = [
    (1001, "demo", "demo123", "演示用户", 30 * DAY),
    (1002, "测试用户", "test123", "测试用户", 7 * DAY),
    (1003, "expired", "expired123", "过期用户", 0),
]

# (code, seconds of service time it adds)
CARDS = [
    ("VK-DEMO-MONTH-0001", 30 * DAY),
    ("VK-DEMO-MONTH-0002", 30 * DAY),
    ("VK-DEMO-WEEK-0001", 7 * DAY),
    ("VK-DEMO-DAY-0001", DAY),
    ("VK-DEMO-HOUR-0001", 3600),
]

# Lines in the order getLines lists them. Mode 1 relays to entrance_ip:port, mode 2 dials a VPN there.
LINES = [
    {
        "line_id": 101,
        "name": "华东电信一区",
        "en_name": "East China Telecom 1",
        "modes": "1,2",
        "ping": 35,
        "dedicated_id": 11,
        "entrance_id": 2101,
        "export_id": 3101,
        "entrance_ip": "127.0.0.1",
        "port": 18601,
        "vpn_username": "vpn101",
        "vpn_password": "Vp101secret",
    },
    {
        "line_id": 102,
        "name": "华南联通专线",
        "en_name": "South China Unicom",
        "modes": "1",
        "ping": 42,
        "dedicated_id": 12,
        "entrance_id": 2102,
        "export_id": 3102,
        "entrance_ip": "127.0.0.1",
        "port": 18602,
        "vpn_username": "vpn102",
        "vpn_password": "Vp102secret",
    },
    {
        "line_id": 103,
        "name": "香港国际线路",
        "en_name": "Hong Kong International",
        "modes": "2",
        "ping": 58,
        "dedicated_id": 13,
        "entrance_id": 2103,
        "export_id": 3103,
        "entrance_ip": "127.0.0.1",
        "port": 18603,
        "vpn_username": "vpn103",
        "vpn_password": "Vp103secret",
    },
    {
        "line_id": 104,
        "name": "日本东京节点",
        "en_name": "Tokyo Japan",
        "modes": "1,2",
        "ping": 77,
        "dedicated_id": 14,
        "entrance_id": 2104,
        "export_id": 3104,
        "entrance_ip": "127.0.0.1",
        "port": 18604,
        "vpn_username": "vpn104",
        "vpn_password": "Vp104secret",
    },
]

# The ACL file handed to the engine in mode 1 (opaque to the client) and the route file of mode 2
# (a header line, then one "destination mask netmask" line per range). CR LF as written on Windows.
FILES = {
    "acl": (
        "[proxy_all]\r\n"
        "\r\n"
        "[bypass_list]\r\n"
        "127.0.0.0/8\r\n"
        "10.0.0.0/8\r\n"
        "172.16.0.0/12\r\n"
        "192.168.0.0/16\r\n"
    ).encode("utf-8"),
    "route": (
        "route\r\n"
        "198.51.100.0 mask 255.255.255.0\r\n"
        "203.0.113.0 mask 255.255.255.0\r\n"
    ).encode("utf-8"),
}
